"libmain.obj"+
"libmain.obj",
"out.tsk",
"",
"",
;
