# Runs the README's pkg-config commands as written: the C++ example of its
# "Use" section becomes app.cpp, the build is installed into a fresh prefix
# that PKG_CONFIG_PATH names, and the shell block that calls pkg-config must
# build a program that starts and writes its document.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}\n${out}\n${err}")
  endif()
endfunction()

file(READ "${README}" readme)
string(FIND "${readme}" "## Use" use)
string(SUBSTRING "${readme}" ${use} -1 readme)
# The first C++ block, and the first shell block that runs pkg-config.
string(REGEX MATCH "```cpp\n([^`]*)```" _ "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no C++ example in the README's Use section")
endif()
file(WRITE "${WORK_DIR}/app.cpp" "${CMAKE_MATCH_1}")
string(REGEX MATCH "```sh\n([^`]*pkg-config[^`]*)```" _ "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no pkg-config commands in the README's Use section")
endif()
file(WRITE "${WORK_DIR}/commands.sh" "set -e\n${CMAKE_MATCH_1}")

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
file(GLOB pc_dirs "${prefix}/lib*/pkgconfig")
# The program runs without LD_LIBRARY_PATH, as it would for a user.
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "PKG_CONFIG_PATH=${pc_dirs}" bash "${WORK_DIR}/commands.sh")
run(xmllint --noout "${WORK_DIR}/people.xml")
