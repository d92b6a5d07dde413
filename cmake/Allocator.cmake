# vantiro_link_allocator(TARGET...): links programs with jemalloc and its
# settings (cmake/malloc_conf.c). Off with VANTIRO_JEMALLOC=OFF and under the
# sanitizers, which bring their own allocator.
option(VANTIRO_JEMALLOC "Link the programs with jemalloc" ON)
if(VANTIRO_JEMALLOC AND NOT VANTIRO_SANITIZE)
  find_library(VANTIRO_JEMALLOC_LIB jemalloc REQUIRED)
  add_library(vantiro_allocator OBJECT ${CMAKE_CURRENT_LIST_DIR}/malloc_conf.c)
  target_link_libraries(vantiro_allocator PUBLIC ${VANTIRO_JEMALLOC_LIB})
endif()

function(vantiro_link_allocator)
  if(TARGET vantiro_allocator)
    foreach(t ${ARGN})
      target_link_libraries(${t} PRIVATE vantiro_allocator)
    endforeach()
  endif()
endfunction()
