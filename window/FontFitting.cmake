# The font fitting of the wheel display, as a library of its own so that its tests and the
# benchmark need no window. Included by the window's build and by the tests; defined once.
if(NOT TARGET skellmar_fontfitting)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
    add_library(skellmar_fontfitting STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FontFitting.h
        ${CMAKE_CURRENT_LIST_DIR}/FontFitting.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../platform/MulDiv.h)
    target_include_directories(skellmar_fontfitting PUBLIC
        ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/../platform)
    target_link_libraries(skellmar_fontfitting PUBLIC Qt6::Gui)
    set_target_properties(skellmar_fontfitting PROPERTIES AUTOMOC OFF AUTOUIC OFF)
endif()
