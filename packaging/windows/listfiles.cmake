# Writes the NSIS lines that install every file of STAGE and remove exactly
# those files again, so the uninstaller deletes nothing it did not install
# (a user may have chosen a folder that holds other files):
#   cmake -DSTAGE=<folder> -DOUTPUT=<files.nsh> -P listfiles.cmake
# It defines the macros TARVIK_INSTALL_FILES and TARVIK_REMOVE_FILES.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${STAGE} LIST_DIRECTORIES false ${STAGE}/*)
list(SORT files)
set(install "")
set(remove "")
set(folders "")
set(current_folder "-")
foreach(file ${files})
    get_filename_component(folder ${file} DIRECTORY)
    string(REPLACE "/" "\\" windows_file "${file}")
    string(REPLACE "/" "\\" windows_folder "${folder}")
    if(NOT "${folder}" STREQUAL "${current_folder}")
        if(folder)
            string(APPEND install "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
        else()
            string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
        endif()
        set(current_folder "${folder}")
        # Every folder on the way, for the uninstaller's RMDir.
        while(NOT folder STREQUAL "" AND NOT folder IN_LIST folders)
            list(APPEND folders ${folder})
            get_filename_component(folder ${folder} DIRECTORY)
        endwhile()
    endif()
    string(APPEND install "  File \"${STAGE}/${file}\"\n")
    string(APPEND remove "  Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
# Deepest folders first; RMDir without /r leaves any folder that still holds
# something.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(APPEND remove "  RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
file(WRITE ${OUTPUT} "!macro TARVIK_INSTALL_FILES\n${install}!macroend\n"
                     "!macro TARVIK_REMOVE_FILES\n${remove}!macroend\n")
