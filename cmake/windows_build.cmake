# The 32-bit Windows build (cmake/mingw-i686.cmake): one DLL exporting `main` only, with the
# module's resources compiled in, and the command-line host as fxhost.exe.
enable_language(RC)

# The Windows system calls in platform/win32/X.cpp replace the portable stand-ins in
# platform/portable/X.cpp; the portable files without a Windows counterpart are plain C++ and stay.
function(fx_windows_sources var)
  set(kept)
  foreach(source IN LISTS ${var})
    get_filename_component(name ${source} NAME)
    if(source MATCHES "/portable/" AND EXISTS ${CMAKE_SOURCE_DIR}/platform/win32/${name})
      continue()
    endif()
    # The system's device contexts replace the whole portable drawing layer.
    if(source MATCHES "/portable/gdi_[a-z]+\\.cpp$" AND EXISTS ${CMAKE_SOURCE_DIR}/platform/win32/gdi.cpp)
      continue()
    endif()
    if(source MATCHES "/src/resources/win32/")  # the build machine's resource writer
      continue()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

set(FX_WIN32_LIBS user32 gdi32 advapi32 kernel32)

# The resource data comes from the very tables the portable build compiles in: a small program
# built for this machine writes them as the files the resource script names.
find_program(FX_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(FX_RES_GEN ${CMAKE_BINARY_DIR}/resources)
set(FX_RES_TABLES
  ${CMAKE_SOURCE_DIR}/src/resources/property_list.cpp
  ${CMAKE_SOURCE_DIR}/src/resources/string_table.cpp
  ${CMAKE_SOURCE_DIR}/src/resources/dialog_resources.cpp
  ${CMAKE_SOURCE_DIR}/src/resources/banner_bitmaps.cpp)
set(FX_RES_WRITER_SOURCE ${CMAKE_SOURCE_DIR}/src/resources/win32/resource_writer.cpp)
add_custom_command(OUTPUT ${FX_RES_GEN}/resource_writer
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FX_RES_GEN}
  COMMAND ${FX_HOST_CXX} -std=c++20 -O1 -Wall -Wextra -Wshadow -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/platform
          -o ${FX_RES_GEN}/resource_writer ${FX_RES_WRITER_SOURCE} ${FX_RES_TABLES}
  DEPENDS ${FX_RES_WRITER_SOURCE} ${FX_RES_TABLES}
          ${CMAKE_SOURCE_DIR}/src/resources/version_info.h ${CMAKE_SOURCE_DIR}/src/resources/property_list.h
          ${CMAKE_SOURCE_DIR}/src/resources/banner_bitmaps.h ${CMAKE_SOURCE_DIR}/platform/module_resources.h
  COMMENT "Building the resource writer for this machine")
set(FX_RES_FILES ${FX_RES_GEN}/pipl.bin ${FX_RES_GEN}/banner_5001.bmp ${FX_RES_GEN}/banner_5055.bmp
  ${FX_RES_GEN}/module_tables.rc)
add_custom_command(OUTPUT ${FX_RES_FILES}
  COMMAND ${FX_RES_GEN}/resource_writer ${FX_RES_GEN}
  DEPENDS ${FX_RES_GEN}/resource_writer
  COMMENT "Writing the module's resource data")
add_custom_target(fx_resource_data DEPENDS ${FX_RES_FILES})

function(fx_windows_module target)
  set(rc ${CMAKE_SOURCE_DIR}/src/resources/win32/shimmerbar.rc)
  target_sources(${target} PRIVATE ${rc} ${CMAKE_SOURCE_DIR}/src/resources/win32/shimmerbar.def)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${FX_RES_FILES}")
  target_include_directories(${target} PRIVATE ${FX_RES_GEN})
  add_dependencies(${target} fx_resource_data)
  set_target_properties(${target} PROPERTIES SUFFIX ".dll")
  target_link_libraries(${target} PRIVATE ${FX_WIN32_LIBS})
  target_link_options(${target} PRIVATE -static -Wl,--no-undefined)
  # The module ships without debugging data or symbols; they are kept beside it in NAME.dll.debug,
  # which a debugger finds through the link left in the module. The code itself is the one tested.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the module's debugging data to $<TARGET_FILE_NAME:${target}>.debug")
endfunction()

function(fx_windows_host_sources var)
  set(sources ${${var}})
  list(FILTER sources EXCLUDE REGEX "/png_io\\.cpp$")
  file(GLOB win_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fxhost/win32/*.cpp)
  list(APPEND sources ${win_sources})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# zlib for the host's PNG files (Debian's libz-mingw-w64-dev), linked in so fxhost.exe needs no zlib DLL.
find_library(FX_MINGW_ZLIB NAMES libz.a REQUIRED)

function(fx_windows_host lib)
  target_link_libraries(${lib} PUBLIC shimmer_core ${FX_MINGW_ZLIB} ${FX_WIN32_LIBS})
  # The module lies beside fxhost.exe; the system's search finds it there.
  target_compile_definitions(${lib} PUBLIC FX_DEFAULT_MODULE="TalmoShimmerbar.dll")
endfunction()

# The Windows side of the platform layer, tested under Wine: test_windows_platform.exe carries the
# module's resources itself, so the resource loaders find them in the program's own file.
function(fx_windows_platform_tests)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*_checks.cpp)
  set(rc ${CMAKE_SOURCE_DIR}/src/resources/win32/shimmerbar.rc)
  add_executable(test_windows_platform ${sources} ${rc})
  target_include_directories(test_windows_platform PRIVATE ${FX_RES_GEN})
  add_dependencies(test_windows_platform fx_resource_data)
  target_link_libraries(test_windows_platform PRIVATE shimmer_core GTest::gtest_main ${FX_WIN32_LIBS})
endfunction()
