# zv_add_picture_bundle(target GENERATOR source PICTURES name.png ... QRC file.qrc ... [FILES file ...]):
# resource bundles whose pictures are drawn at build time. The generator, built from source with
# resources/draw_pictures.h, draws PICTURES into a folder of the build tree; copies of the QRC files and of
# the other FILES they list go beside them, and the bundles are compiled into target. A bundle's file name
# gives its registration function (qInitResources_<name>).
function(zv_add_picture_bundle target)
  cmake_parse_arguments(B "" "GENERATOR" "PICTURES;QRC;FILES" ${ARGN})
  get_filename_component(generator ${B_GENERATOR} NAME_WE)
  set(tool zv_${generator})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${generator})
  list(TRANSFORM B_PICTURES PREPEND ${dir}/ OUTPUT_VARIABLE picture_files)

  add_executable(${tool} ${B_GENERATOR})
  target_include_directories(${tool} PRIVATE ${PROJECT_SOURCE_DIR}/resources)
  target_link_libraries(${tool} PRIVATE Qt5::Gui)
  # A build tool, kept out of the folder of programs.
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(OUTPUT ${picture_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    # A sanitizer build runs the generator too; its leak report would only be noise here.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${tool}> ${dir}
    DEPENDS ${tool}
    COMMENT "Drawing the pictures of ${target}")

  set(qrc_copies)
  foreach(file ${B_QRC} ${B_FILES})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${dir}/${name} COPYONLY)
    if(file IN_LIST B_QRC)
      list(APPEND qrc_copies ${dir}/${name})
    endif()
  endforeach()
  qt5_add_resources(bundles ${qrc_copies})
  # The compiled bundles join target through a library of this folder, where the pictures are made; target
  # itself may be defined in another.
  add_library(${target}_pictures OBJECT ${bundles})
  target_link_libraries(${target}_pictures PRIVATE Qt5::Core)
  target_link_libraries(${target} PRIVATE ${target}_pictures)
endfunction()
