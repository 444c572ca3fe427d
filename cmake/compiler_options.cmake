# Warnings, sanitizers and reproducible floating point for every target of the project.
add_compile_options(-Wall -Wextra)
if(OZK_WERROR)
  add_compile_options(-Werror)
endif()

# Floating-point results (the device's pixels, the module player's samples, the intro's float camera) are
# compared byte for byte and must not differ between Debug and Release: no fused multiply-add contraction, and
# no fast-math for any target.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(OZK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(OZK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
