# packaging/version.cmake over scratch source trees: a tree without git is the
# release, the commit of the release tag is the release, and any other commit
# is the project version with that commit's date and hash.
#
# usage: cmake -DVERSION_CMAKE=... -DSCRATCH=... -P version_cases.cmake
set(PROJECT_VERSION 1.2.3)
file(REMOVE_RECURSE ${SCRATCH})
find_program(GIT git REQUIRED)

function(git dir)
  execute_process(COMMAND ${GIT} -C ${dir} -c user.name=t -c user.email=t@example.org -c commit.gpgsign=false
                          -c tag.gpgsign=false ${ARGN}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "git ${ARGN}: ${out}")
  endif()
endfunction()

# Runs version.cmake on the tree and checks the header it writes.
function(expect_version name tree expected)
  set(PROJECT_SOURCE_DIR ${tree})
  set(PROJECT_BINARY_DIR ${tree}-build)
  include(${VERSION_CMAKE})
  file(READ ${tree}-build/generated/wexlo_version.h header)
  if(NOT header MATCHES "#define WEXLO_VERSION \"([^\"]*)\"")
    message(FATAL_ERROR "${name}: no WEXLO_VERSION in the header:\n${header}")
  endif()
  set(version ${CMAKE_MATCH_1})
  if(NOT version MATCHES "^${expected}$")
    message(FATAL_ERROR "${name}: version ${version}, expected ${expected}")
  endif()
  message(STATUS "${name}: ${version}")
endfunction()

file(MAKE_DIRECTORY ${SCRATCH}/plain)
expect_version("tree without git" ${SCRATCH}/plain "1\\.2\\.3")

file(MAKE_DIRECTORY ${SCRATCH}/repo)
git(${SCRATCH}/repo init -q)
file(WRITE ${SCRATCH}/repo/a "a")
git(${SCRATCH}/repo add a)
# A fixed date that is a day later in its own zone than in UTC: the version takes UTC's.
set(ENV{GIT_COMMITTER_DATE} "2026-03-05T01:30:00+05:00")
set(ENV{GIT_AUTHOR_DATE} "2026-03-05T01:30:00+05:00")
git(${SCRATCH}/repo commit -q -m one)
execute_process(COMMAND ${GIT} -C ${SCRATCH}/repo rev-parse --short HEAD OUTPUT_VARIABLE hash
                OUTPUT_STRIP_TRAILING_WHITESPACE)
expect_version("commit without a tag" ${SCRATCH}/repo "1\\.2\\.3\\+git20260304\\.${hash}")

file(MAKE_DIRECTORY ${SCRATCH}/repo/unpacked)
expect_version("tree unpacked inside another repository" ${SCRATCH}/repo/unpacked "1\\.2\\.3")

git(${SCRATCH}/repo tag v1.2.2)
expect_version("tag of an older release" ${SCRATCH}/repo "1\\.2\\.3\\+git20260304\\.${hash}")

git(${SCRATCH}/repo tag -a v1.2.3 -m release)
expect_version("release tag" ${SCRATCH}/repo "1\\.2\\.3")

file(WRITE ${SCRATCH}/repo/b "b")
git(${SCRATCH}/repo add b)
git(${SCRATCH}/repo commit -q -m two)
expect_version("commit after the release" ${SCRATCH}/repo "1\\.2\\.3\\+git20260304\\.[0-9a-f]+")
