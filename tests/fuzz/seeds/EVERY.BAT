@ECHO OFF
:: every construct the batch translation knows
REM remark
:TOP
IF "%1"=="" GOTO END
IF NOT %1==x ECHO not x %1 %0 %%
IF ERRORLEVEL 2 GOTO %1
IF NOT EXIST %NAME%.TXT SET NAME=%1
ECHO.
ECHO It's "done"
ECHO
SHIFT
CALL OTHER a b
FOR %%F IN (*.TXT) DO ECHO %%F
COPY A.TXT B.TXT > NUL
PAUSE
GOTO TOP
:END
EXIT
