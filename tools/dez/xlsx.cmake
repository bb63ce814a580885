# dez to-xlsx. What a workbook holds is decided apart from the library that
# writes it (dez_xlsx_mapping), so those rules build and are tested anywhere;
# writing needs libxlsxwriter, found with pkg-config. Without it the
# subcommand is still there and says that this build cannot write workbooks.
option(DEZ_WITH_XLSXWRITER "Write workbooks with libxlsxwriter (dez to-xlsx)" ON)

add_library(dez_xlsx_mapping STATIC dez/xlsx_mapping.cpp)
target_include_directories(dez_xlsx_mapping PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/dez ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(dez_xlsx_mapping PUBLIC dez::read PRIVATE dez_warnings)

add_library(dez_xlsx STATIC dez/xlsx_convert.cpp)
target_link_libraries(dez_xlsx PUBLIC dez_xlsx_mapping dez::read PRIVATE dez_support dez_warnings)
set(DEZ_HAVE_XLSXWRITER OFF)
if(DEZ_WITH_XLSXWRITER)
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
  endif()
  if(XLSXWRITER_FOUND)
    set(DEZ_HAVE_XLSXWRITER ON)
    target_compile_definitions(dez_xlsx PRIVATE DEZ_WITH_XLSXWRITER)
    target_link_libraries(dez_xlsx PRIVATE PkgConfig::XLSXWRITER)
  else()
    message(STATUS "libxlsxwriter not found: dez to-xlsx will say that it cannot write workbooks")
  endif()
endif()
target_link_libraries(dez_command PRIVATE dez_xlsx)

if(DEZ_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/xlsx ${CMAKE_CURRENT_BINARY_DIR}/xlsx-tests)
endif()
