if(TESSIVAR_SANITIZE)
  # Line tables are all a sanitizer report needs; full debug info costs a tenth more compile time.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
