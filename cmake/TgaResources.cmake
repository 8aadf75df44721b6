# Compiles a module's .rc file with the MinGW resource compiler. A Windows DLL links the result
# as its resource section; on Linux the .res is embedded in the module, where platform/os finds
# it by type, name and language.
find_program(TGA_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)

function(tga_embed_resources target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    get_filename_component(rc_dir ${rc_path} DIRECTORY)
    get_filename_component(rc_name ${rc_path} NAME_WE)
    if(WIN32)
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${rc_name}_res.obj)
        set(format coff)
    else()
        set(res ${CMAKE_CURRENT_BINARY_DIR}/${rc_name}.res)
        set(format res)
    endif()
    # Files that the .rc names by path, so that a change to one rebuilds the .res.
    file(GLOB included ${rc_dir}/*.txt ${rc_dir}/*.manifest)
    add_custom_command(
        OUTPUT ${res}
        COMMAND ${TGA_WINDRES} --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E
                --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                -I ${rc_dir} -i ${rc_path} -O ${format} -o ${res}
        DEPENDS ${rc_path} ${included}
        COMMENT "Compiling resources ${rc_name}.rc"
        VERBATIM)
    if(WIN32)
        target_sources(${target} PRIVATE ${res})
        return()
    endif()
    set(note ${CMAKE_CURRENT_BINARY_DIR}/${rc_name}_resources.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/platform/os/ResourceNotePosix.cpp ${note} COPYONLY)
    set_source_files_properties(${note} PROPERTIES
        OBJECT_DEPENDS ${res}
        COMPILE_DEFINITIONS "TGA_RESOURCE_FILE=\"${res}\"")
    target_sources(${target} PRIVATE ${note})
endfunction()
