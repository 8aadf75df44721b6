# Compiles a module's .rc file to a .res: for Windows with llvm-rc, which the linker turns into
# the DLL's resource section; on Linux with the MinGW resource compiler, and the .res is embedded
# in the module, where platform/os finds it by type, name and language. Both give each resource
# the same bytes.
if(WIN32)
    find_program(TGA_LLVM_RC NAMES llvm-rc-14 llvm-rc REQUIRED)
else()
    find_program(TGA_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)
endif()

function(tga_embed_resources target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    get_filename_component(rc_dir ${rc_path} DIRECTORY)
    get_filename_component(rc_name ${rc_path} NAME_WE)
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${rc_name}.res)
    # Files that the .rc names by path, so that a change to one rebuilds the .res.
    file(GLOB included ${rc_dir}/*.txt ${rc_dir}/*.manifest)
    if(WIN32)
        # "--" ends the options: a path that begins with a slash could read as one.
        add_custom_command(
            OUTPUT ${res}
            COMMAND ${TGA_LLVM_RC} /I ${rc_dir} /FO ${res} -- ${rc_path}
            DEPENDS ${rc_path} ${included}
            COMMENT "Compiling resources ${rc_name}.rc"
            VERBATIM)
        target_sources(${target} PRIVATE ${res})
        set_source_files_properties(${res} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
        return()
    endif()
    add_custom_command(
        OUTPUT ${res}
        COMMAND ${TGA_WINDRES} --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E
                --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
                -I ${rc_dir} -i ${rc_path} -O res -o ${res}
        DEPENDS ${rc_path} ${included}
        COMMENT "Compiling resources ${rc_name}.rc"
        VERBATIM)
    set(note ${CMAKE_CURRENT_BINARY_DIR}/${rc_name}_resources.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/platform/os/ResourceNotePosix.cpp ${note} COPYONLY)
    set_source_files_properties(${note} PROPERTIES
        OBJECT_DEPENDS ${res}
        COMPILE_DEFINITIONS "TGA_RESOURCE_FILE=\"${res}\"")
    target_sources(${target} PRIVATE ${note})
endfunction()
