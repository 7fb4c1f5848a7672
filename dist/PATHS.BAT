@ECHO OFF
REM PATHS.BAT - puts a directory in front of the search path, names it in
REM the variable VARNEL and sets the prompt. PATHS.VRL does the same as a
REM compiled program; compare the two to see how batch lines turn into
REM Varnel commands. On Linux the shell keeps its own prompt: the shell
REM hook of Varnel never applies PROMPT.
IF "%1"=="" GOTO USAGE
SET VARNEL=%1
ECHO VARNEL is now %VARNEL%
PATH %1;%PATH%
ECHO It now comes first in the search path.
PROMPT $P$G
ECHO PROMPT is now $P$G for DOS; a Linux shell keeps its own prompt.
GOTO END
:USAGE
ECHO Syntax is PATHS directory
:END
