# cmake -DSEEDS=files-and-folders -DDESTINATION=folder -P GatherSeeds.cmake
# Gathers a fuzz target's starting inputs into one folder of its own, made afresh: each file
# named, and the files of each folder named (notes, *.md, left out). libFuzzer starts from
# folders only, and a fuzzing service takes the folder's files as the target's seed corpus.
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
foreach(seed IN LISTS SEEDS)
    if(IS_DIRECTORY "${seed}")
        file(GLOB files LIST_DIRECTORIES false "${seed}/*")
        list(FILTER files EXCLUDE REGEX "\\.md$")
    elseif(EXISTS "${seed}")
        set(files "${seed}")
    else()
        message(FATAL_ERROR "no starting input at ${seed}")
    endif()
    foreach(file IN LISTS files)
        get_filename_component(name "${file}" NAME)
        if(EXISTS "${DESTINATION}/${name}")
            message(FATAL_ERROR "two starting inputs named ${name}: rename one")
        endif()
        file(COPY "${file}" DESTINATION "${DESTINATION}")
    endforeach()
endforeach()
