"libmain.obj",
"out.tsk",
"out.map",
"out.dbg",
"helper.lib"
;
