# Each folder's headers reach only the targets that link it. Includes are written from the
# project root ("console/Host.h"), so a folder is staged alone under a root of its own,
# build/include/<folder>/<folder>, and that root is all its dependants are given.

# zorabel_folder_headers(FOLDER): the interface target that exposes FOLDER's headers, made
# the first time a target asks for it.
function(zorabel_folder_headers folder out)
  string(MAKE_C_IDENTIFIER "zorabel_headers_${folder}" target)
  if(NOT TARGET ${target})
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# zorabel_own_headers(TARGET): TARGET's own folder's headers, for it and its dependants.
function(zorabel_own_headers target)
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE folder)
  zorabel_folder_headers(${folder} headers)
  target_link_libraries(${target} PUBLIC ${headers})
  set_property(TARGET ${target} APPEND PROPERTY ZORABEL_HEADERS ${headers})
endfunction()

# zorabel_library(TARGET SOURCES...): a static library of this folder, with its headers.
function(zorabel_library target)
  add_library(${target} STATIC ${ARGN})
  zorabel_own_headers(${target})
endfunction()
