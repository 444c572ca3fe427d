// pending_actions.cpp -- empty stand-ins for timeline actions whose scenes are not in yet; each line goes when its real function lands.
#include "intro/scene_actions.h"

