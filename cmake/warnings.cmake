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
# Beyond -Wall -Wextra, each for a fault it finds: a class deleted through a
# base without a virtual destructor, a virtual function hidden by an
# overload or overriding without saying so, a const cast away in a C cast, a
# printf-style format that is no literal, an undefined macro tested in #if,
# a declaration said twice; a function of a file's own outside an anonymous
# namespace (g++ -Wmissing-declarations, clang -Wmissing-prototypes), and
# g++'s tests for an if/else chain or a && || that repeats itself; and a
# name that hides another of an enclosing scope (a local over a member or
# over an outer local), which reads as the one it hides (-Wshadow).
target_compile_options(
  dunmaris_warnings
  INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual;-Wsuggest-override>
            -Wcast-qual -Wformat=2 -Wundef -Wredundant-decls -Wshadow
            $<$<CXX_COMPILER_ID:GNU>:-Wmissing-declarations;-Wduplicated-cond;-Wduplicated-branches;-Wlogical-op>
            $<$<CXX_COMPILER_ID:Clang>:-Wmissing-prototypes>)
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
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    target_link_libraries(${t} PRIVATE dunmaris_warnings)
  endforeach()
endfunction()
