# Fails when a source above net reaches libcurl's or OpenSSL's headers: everything above net and
# main must compile without them. Missing headers (Qt's, off this bare include path) count as generated,
# so only the project's own includes are followed, as far as the system's.
# Arguments: -DCOMPILER=... -DSOURCE_DIR=<the project's root>
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/src/serp/*.cpp ${SOURCE_DIR}/src/run/*.cpp ${SOURCE_DIR}/src/export/*.cpp
  ${SOURCE_DIR}/src/settings/*.cpp ${SOURCE_DIR}/src/store/*.cpp ${SOURCE_DIR}/src/frontend/*.cpp
  ${SOURCE_DIR}/src/cli/*.cpp ${SOURCE_DIR}/src/app/*.cpp)
list(APPEND sources ${SOURCE_DIR}/src/main.cpp)
set(reached "")
foreach(source IN LISTS sources)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -M -MG -DTAVRINEL_HAS_GUI=1 -I${SOURCE_DIR}/src ${source}
    OUTPUT_VARIABLE dependencies ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source}: ${errors}")
  endif()
  if(dependencies MATCHES "/curl/curl\\.h" OR dependencies MATCHES "/openssl/")
    list(APPEND reached ${source})
  endif()
endforeach()
list(LENGTH sources checked)
if(reached)
  message(FATAL_ERROR "libcurl's or OpenSSL's headers reached from: ${reached}")
endif()
message(STATUS "${checked} sources above net compile without libcurl's and OpenSSL's headers")
