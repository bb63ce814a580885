# Runs one example program with an output path, checks the file with xmllint
# and compares it byte for byte with EXPECTED, the c:LastModified text masked.
# GZIP=ON: the program writes gzip, which is decompressed first. With
# DOC_SAMPLE, the first ```xml block of that page must be the same file.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
if(NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} wrote no file")
endif()
set(xml "${OUTPUT}")
if(GZIP)
  set(xml "${OUTPUT}.xml")
  execute_process(COMMAND gzip -dc "${OUTPUT}" OUTPUT_FILE "${xml}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OUTPUT} does not decompress")
  endif()
endif()
execute_process(COMMAND xmllint --noout "${xml}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${xml} is not well-formed XML")
endif()

# Byte-exact work is left to sed and diff: CMake's file(READ) drops the CR of CR LF.
set(mask "s#<c:LastModified>[^<]*</c:LastModified>#<c:LastModified>*</c:LastModified>#")

function(expect_same actual_path expected_path what)
  execute_process(COMMAND diff -u "${expected_path}" "${actual_path}"
                  OUTPUT_VARIABLE difference RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} differs from ${expected_path}:\n${difference}")
  endif()
endfunction()

if(EXPECTED)
  execute_process(COMMAND sed -E "${mask}" "${xml}" OUTPUT_FILE "${OUTPUT}.masked")
  expect_same("${OUTPUT}.masked" "${EXPECTED}" "the output of ${PROGRAM}")
endif()

if(DOC_SAMPLE)
  # The page's first xml block, its LF line ends made CR LF like the file's.
  execute_process(COMMAND sed -n "/^```xml$/,/^```$/p" "${DOC_SAMPLE}"
                  COMMAND sed -n "1,/^```$/p"
                  COMMAND sed "1d;$d"
                  COMMAND sed -E "${mask};s/$/\r/"
                  OUTPUT_FILE "${OUTPUT}.sample")
  expect_same("${OUTPUT}.sample" "${EXPECTED}" "the sample in ${DOC_SAMPLE}")
endif()
