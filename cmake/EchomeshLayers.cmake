# One library per source folder, and each library sees only the folders beneath it.
#
# A folder's headers are reached through a root of its own in the build tree that holds links
# to that folder's headers and nothing else. A library gets its own root and, through what it
# links, the roots of the folders it builds on; so an include of a folder above it is a missing
# file, and the build stops there.

# Gives TARGET the include root of FOLDER (relative to src/), public to what links it.
function(echomesh_layer_headers target folder)
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${root})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(MAKE_DIRECTORY ${root}/${folder})
        file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# A static library of every source in src/FOLDER, built on DEPENDS.
function(echomesh_layer target folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS;PRIVATE")
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    add_library(${target} STATIC ${sources})
    echomesh_layer_headers(${target} ${folder})
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS} PRIVATE echomesh_warnings ${arg_PRIVATE})
endfunction()
