# The one version of every program and of the package. A checkout of the tag
# v<project version> is that release; any other commit gets its date and hash
# after the project version (1.0.0+git20261216.d640f8d), which a Debian
# version orders after the release it follows. A source tree without git is
# the release itself.
set(WEXLO_VERSION_TEXT ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  # Only the project's own repository counts, not one that a source tree was unpacked into.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                  RESULT_VARIABLE wexlo_not_git OUTPUT_VARIABLE wexlo_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" wexlo_source)
  if(wexlo_not_git EQUAL 0 AND wexlo_top)
    file(REAL_PATH "${wexlo_top}" wexlo_top)
  endif()
  if(NOT wexlo_not_git EQUAL 0 OR NOT wexlo_top STREQUAL wexlo_source)
    set(wexlo_not_git 1)
  endif()
  if(wexlo_not_git EQUAL 0)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} describe --exact-match --tags
                            --match v${PROJECT_VERSION} HEAD
                    RESULT_VARIABLE wexlo_not_release OUTPUT_QUIET ERROR_QUIET)
    if(NOT wexlo_not_release EQUAL 0)
      # The commit's date in UTC, so the same commit gives the same version anywhere.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                              ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%cd.%h
                              --date=format-local:%Y%m%d HEAD
                      OUTPUT_VARIABLE wexlo_commit OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE wexlo_no_commit ERROR_QUIET)
      if(wexlo_no_commit EQUAL 0 AND wexlo_commit)
        set(WEXLO_VERSION_TEXT ${PROJECT_VERSION}+git${wexlo_commit})
      endif()
    endif()
  endif()
endif()
message(STATUS "Wexlo version ${WEXLO_VERSION_TEXT}")

# A header of its own, rewritten only when the text changes, so a new commit
# recompiles the few files that print the version and nothing else.
configure_file(${CMAKE_CURRENT_LIST_DIR}/wexlo_version.h.in ${PROJECT_BINARY_DIR}/generated/wexlo_version.h @ONLY)

# The commit's date, for the package's changelog entry (RFC 2822, UTC); the
# time of the build only where there is no commit to ask.
string(TIMESTAMP WEXLO_VERSION_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(GIT_FOUND AND wexlo_not_git EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C
                          ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1
                          "--date=format-local:%a, %d %b %Y %H:%M:%S +0000" --format=%cd HEAD
                  OUTPUT_VARIABLE wexlo_commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(wexlo_commit_date)
    set(WEXLO_VERSION_DATE ${wexlo_commit_date})
  endif()
endif()
