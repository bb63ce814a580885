# Installs the build into a fresh prefix, then builds and runs a host program
# against it twice: through find_package(dez) and through pkg-config. A second
# host program reads the saved file back through the reader component, again
# both ways.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# find_package
run(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/cmake-build" "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_COMPILER=${CXX}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/cmake-build")
run("${WORK_DIR}/cmake-build/consumer" "${WORK_DIR}/from-cmake.xml")

# pkg-config
file(GLOB pc_dirs "${prefix}/lib*/pkgconfig")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pc_dirs}" pkg-config --cflags --libs dez
  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find dez in ${pc_dirs}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 "${CONSUMER_DIR}/main.cpp" ${flags} -o "${WORK_DIR}/pkg-consumer")
string(REGEX MATCH "-L([^ ;]+)" _ "${flags}")
run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${CMAKE_MATCH_1}" "${WORK_DIR}/pkg-consumer" "${WORK_DIR}/from-pkg-config.xml")

foreach(file from-cmake.xml from-pkg-config.xml)
  run(xmllint --noout "${WORK_DIR}/${file}")
endforeach()

# The reader: find_package(dez COMPONENTS read) and pkg-config dez-read.
if(NOT READ_CONSUMER_DIR)
  return()
endif()
run(${CMAKE_COMMAND} -S "${READ_CONSUMER_DIR}" -B "${WORK_DIR}/read-cmake-build" "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_COMPILER=${CXX}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/read-cmake-build")
run("${WORK_DIR}/read-cmake-build/read_consumer" "${WORK_DIR}/from-cmake.xml")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pc_dirs}" pkg-config --cflags --libs dez-read
  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find dez-read in ${pc_dirs}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 "${READ_CONSUMER_DIR}/main.cpp" ${flags} -o "${WORK_DIR}/pkg-read-consumer")
string(REGEX MATCH "-L([^ ;]+)" _ "${flags}")
run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${CMAKE_MATCH_1}" "${WORK_DIR}/pkg-read-consumer"
    "${WORK_DIR}/from-pkg-config.xml")
