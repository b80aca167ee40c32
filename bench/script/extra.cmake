# The peers of the script benchmark, Lua 5.4 and LuaJIT, export the same C
# names; they are opened at run time (dlopen), so only libdl is linked.
target_link_libraries(bench_script PRIVATE ${CMAKE_DL_LIBS})
