// sort_polys.cpp -- far-to-near Shell sort of the draw list; its gaps and strict test fix the order of ties.
#include "intro/runtime.h"

void sort_polys(poly_record* list, int n)
{
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            const poly_record r = list[i];
            int j = i;
            while (j >= gap && r.depth > list[j - gap].depth) {
                list[j] = list[j - gap];
                j -= gap;
            }
            list[j] = r;
        }
    }
}
