# Run by ctest when it starts (one TEST_INCLUDE_FILES script per binary, which
# sets the VK_ variables below): lists the test functions of the built binary
# VK_BINARY with -datatags and adds one ctest entry per function,
# "VK_NAME:function", and one per row of each table named in VK_TABLES,
# "VK_NAME:function:row". Qt Test runs initTestCase and cleanupTestCase
# around each. A binary whose list cannot be read, or a table in VK_TABLES it
# no longer has, gives one failing entry, "VK_NAME:functions", that says why:
# never an empty run.
#
# VK_CMAKE       the cmake that configured the build
# VK_TABLES      table functions whose rows run as entries of their own
# VK_ENVIRONMENT, VK_ENVIRONMENT_MODIFICATION, VK_TIMEOUT: the entries' own
# VK_SETTINGS    a folder below which each entry gets its own XDG_CONFIG_HOME

cmake_policy(VERSION 3.25)

function(vk_entries_failed why)
    add_test("${VK_NAME}:functions" "${VK_CMAKE}" -E echo "${VK_NAME}: ${why}")
    set_tests_properties("${VK_NAME}:functions" PROPERTIES WILL_FAIL TRUE)
endfunction()

# Entries run side by side, also with those of the same binary: each has its
# own settings folder for what is not given one by the test itself (the tests
# choose their temporary folders and settings folders with QTemporaryDir).
# An entry's name has "_" for the blanks of a row's name: ctest keeps the
# times it measured in a file of blank-separated fields.
set(vk_entries 0)
set(vk_names)
function(vk_entry name argument cost)
    string(REGEX REPLACE "[ \t]" "_" name "${name}")
    if(name IN_LIST vk_names)
        vk_entries_failed("two entries would be named ${name}")
        return()
    endif()
    list(APPEND vk_names "${name}")
    set(vk_names "${vk_names}" PARENT_SCOPE)
    string(REPLACE "${vk_semicolon}" ";" name "${name}")
    string(REPLACE "${vk_semicolon}" ";" argument "${argument}")
    math(EXPR vk_entries "${vk_entries} + 1")
    set(vk_entries ${vk_entries} PARENT_SCOPE)
    add_test("${name}" "${VK_BINARY}" "${argument}")
    set_tests_properties("${name}" PROPERTIES
        ENVIRONMENT "${VK_ENVIRONMENT};XDG_CONFIG_HOME=${VK_SETTINGS}/${VK_NAME}/${vk_entries}"
        ENVIRONMENT_MODIFICATION "${VK_ENVIRONMENT_MODIFICATION}"
        TIMEOUT "${VK_TIMEOUT}"
        # Until ctest has measured them (in seconds), these start before the
        # other tests, and the rows of the long tables before them: started
        # last, they would end the run alone.
        COST ${cost})
endfunction()

# The list is read in the entries' environment.
set(vk_unset)
set(vk_set ${VK_ENVIRONMENT})
foreach(change IN LISTS VK_ENVIRONMENT_MODIFICATION)
    if(change MATCHES "^([^=]+)=unset:$")
        list(APPEND vk_unset "--unset=${CMAKE_MATCH_1}")
    elseif(change MATCHES "^([^=]+)=set:(.*)$")
        list(APPEND vk_set "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    else()
        vk_entries_failed("no way to list the functions with the change '${change}'")
        return()
    endif()
endforeach()

execute_process(COMMAND "${VK_CMAKE}" -E env ${vk_unset} ${vk_set} "${VK_BINARY}" -datatags
                OUTPUT_VARIABLE vk_out ERROR_VARIABLE vk_err RESULT_VARIABLE vk_result
                TIMEOUT 120)
if(NOT vk_result EQUAL 0)
    vk_entries_failed("'${VK_BINARY} -datatags' failed (${vk_result}): ${vk_err}")
    return()
endif()
# A ";" in a row name stands for itself, not a list's separator, until the
# entry is added.
string(ASCII 31 vk_semicolon)
string(REPLACE ";" "${vk_semicolon}" vk_out "${vk_out}")

# Each line: "TestClass function" or "TestClass function row".
string(REGEX MATCHALL "[^\n]+" vk_lines "${vk_out}")
set(vk_functions)
set(vk_rows_of_tables)
foreach(line IN LISTS vk_lines)
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_:]* ([A-Za-z_][A-Za-z0-9_]*)( (.+))?$")
        vk_entries_failed("'${line}' is no function of the list")
        return()
    endif()
    set(function "${CMAKE_MATCH_1}")
    set(row "${CMAKE_MATCH_3}")
    if(NOT function IN_LIST vk_functions)
        list(APPEND vk_functions "${function}")
    endif()
    if("${function}" IN_LIST VK_TABLES AND NOT row STREQUAL "")
        if(row MATCHES " __global__ ")
            vk_entries_failed("${function}: rows of a global table are not run one by one")
            return()
        endif()
        list(APPEND vk_rows_of_tables "${function}:${row}")
    endif()
endforeach()
if(NOT vk_functions)
    vk_entries_failed("'${VK_BINARY} -datatags' listed no function")
    return()
endif()
foreach(table IN LISTS VK_TABLES)
    if(NOT table IN_LIST vk_functions)
        vk_entries_failed("it has no function ${table}, named in tests/CMakeLists.txt")
        return()
    endif()
    if(NOT vk_rows_of_tables MATCHES "(^|;)${table}:")
        vk_entries_failed("its function ${table}, named as a table, has no rows")
        return()
    endif()
endforeach()

foreach(function IN LISTS vk_functions)
    if(function IN_LIST VK_TABLES)
        foreach(row IN LISTS vk_rows_of_tables)
            if(row MATCHES "^${function}:")
                vk_entry("${VK_NAME}:${row}" "${row}" 30)
            endif()
        endforeach()
    else()
        vk_entry("${VK_NAME}:${function}" "${function}" 20)
    endif()
endforeach()
