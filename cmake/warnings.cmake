# The compiler's warnings for the suite's own code, set target by target:
# the interface target dunmaris_warnings carries them, and
# dunmaris_warnings_for_all_targets(), called once at the end of the top
# CMakeLists.txt, links it into every library and program the tree defines,
# so that a new target gets them without a line of its own. Imported targets
# (GoogleTest, SQLite) get none, and nothing leaks into a target that links
# ours: the warnings are linked PRIVATE.
#
# -Werror only where DUNMARIS_WERROR asks for it (our own builds and CI),
# never in a packager's build with another compiler or other flags.

add_library(dunmaris_warnings INTERFACE)
target_compile_options(dunmaris_warnings INTERFACE -Wall -Wextra)
if(DUNMARIS_WERROR)
  target_compile_options(dunmaris_warnings INTERFACE -Werror)
endif()

# Every target defined in `dir` and the folders below it, into `out`.
function(dunmaris_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    dunmaris_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(dunmaris_warnings_for_all_targets)
  dunmaris_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${t} PRIVATE dunmaris_warnings)
    endif()
  endforeach()
endfunction()
