# Warnings for the project's own targets. CI turns them into errors
# (CREWDESK_WERROR); third-party headers come in as system includes.
option(CREWDESK_WERROR "Treat compiler warnings as errors" OFF)

add_library(crewdesk_warnings INTERFACE)
target_compile_options(crewdesk_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op -Wuseless-cast>
  $<$<BOOL:${CREWDESK_WERROR}>:-Werror>)
