# nlohmann::json is header-only. The cross-compiler must not see the host's /usr/include as a
# whole, so the Windows build gets a directory holding only the nlohmann headers.
find_path(DRAVOLIN_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(dravolin_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(_json_dir ${CMAKE_BINARY_DIR}/third_party/include)
    file(MAKE_DIRECTORY ${_json_dir})
    file(CREATE_LINK ${DRAVOLIN_NLOHMANN_DIR}/nlohmann ${_json_dir}/nlohmann SYMBOLIC)
    target_include_directories(dravolin_json SYSTEM INTERFACE ${_json_dir})
else()
    target_include_directories(dravolin_json SYSTEM INTERFACE ${DRAVOLIN_NLOHMANN_DIR})
endif()

find_package(Threads REQUIRED)

if(NOT WIN32)
    find_package(X11 REQUIRED)
    if(NOT X11_XTest_FOUND OR NOT X11_Xi_FOUND)
        message(FATAL_ERROR "XTest and XInput2 development files are required (libxtst-dev libxi-dev)")
    endif()
endif()

if(DRAVOLIN_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # Debian ships GoogleTest's sources; build them with the cross-compiler.
        set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    else()
        find_package(GTest REQUIRED)
    endif()
endif()

# The window: Qt 6 Widgets. The Linux build takes Debian's Qt; the Windows build takes the static
# Qt that scripts/build-windows-qt.sh makes (its prefix in DRAVOLIN_WINDOWS_QT).
set(DRAVOLIN_WINDOWS_QT "" CACHE PATH "Install prefix of the static Qt for the Windows build")
if(CMAKE_CROSSCOMPILING AND DRAVOLIN_WINDOWS_QT)
    # A tree configured before with another Qt (built with other options) forgets where that
    # one's packages were found.
    string(FIND "${Qt6_DIR}" "${DRAVOLIN_WINDOWS_QT}/" _qt_at)
    if(DEFINED CACHE{Qt6_DIR} AND NOT _qt_at EQUAL 0)
        get_cmake_property(_cached CACHE_VARIABLES)
        foreach(_variable IN LISTS _cached)
            if(_variable MATCHES "^Qt6.*_DIR$")
                unset(${_variable} CACHE)
            endif()
        endforeach()
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVOLIN_WINDOWS_QT})
    list(APPEND CMAKE_PREFIX_PATH ${DRAVOLIN_WINDOWS_QT})
    set(QT_HOST_PATH /usr CACHE PATH "")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
if(NOT CMAKE_CROSSCOMPILING OR DRAVOLIN_WINDOWS_QT)
    # Network: the single-instance guard's local sockets.
    find_package(Qt6 REQUIRED COMPONENTS Widgets Network Test)
    set(DRAVOLIN_HAVE_GUI ON)
else()
    set(DRAVOLIN_HAVE_GUI OFF)
endif()
