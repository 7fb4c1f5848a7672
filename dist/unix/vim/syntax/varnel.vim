" Vim syntax file
" Language: Varnel command language (.vrl)
"
" A statement is a command word and its operands. Only the first 8
" characters of a command word count, so an 8-character keyword also
" matches every longer word that begins with it (WRITELINE is WRITELIN); a
" shorter keyword matches only itself. A first word that is no keyword runs
" a program, and is shown as such, so that a misspelt keyword stands out.

if exists("b:current_syntax")
  finish
endif

syntax case ignore

" A first word that is no keyword: an external command. Defined first, so
" that the keyword matches below, which start at the same place, win.
syntax match varnelExternal /^\s*\zs[^ \t,;"']\+/

syntax match varnelCommand /^\s*\zs\%(?CURRDIR\|?DIREXIS\|?DISKSPA\|?DRIVEEX\|?FILEEXI\|BREAKOFF\|CLEARBOX\|CLEARLIN\|MIDSTRIN\|READUPKE\|WRITELIN\)[^ \t,]*/
syntax match varnelCommand /^\s*\zs\%(?COLOR\|?DATE\|?ENVSTR\|?INPATH\|?TIME\|BEEP\|BLINK\|BOOT\|BOX1\|BOX2\|BOX3\|BREAKON\|CENTER\|CHDIR\|CLEAR\|COLOR\|COMPARE\|CONCAT\|EXECUTE\|GOTO\|GOTOXY\|HALT\|LABEL\|LENGTH\|LOWER\|NORMAL\|READKEY\|READSTR\|READYN\|REVERSE\|SETENV\|SETVAR\|UPPER\|WAIT\|WRITE\|WRITEAT\)\ze\%([ \t,]\|$\)/
" SETPATH=value and PROMPT=value are statements too.
syntax match varnelCommand /^\s*\zs\%(SETPATH\|PROMPT\)\ze\%([ \t,=]\|$\)/
syntax match varnelDeclare /^\s*\zsVARIABLE[^ \t,]*/

" Reserved keywords: recognised, but they compile to nothing.
syntax match varnelReserved /^\s*\zs\%(?COMSPEC\|?FILEDAT\|?FILETIM\|COPYFILE\|ERASEFIL\|MULTIPLY\|ONERRORG\|PROCEDUR\|READFILE\|REMOVDIR\|SETFDATE\|SETFTIME\|SUBTRACT\|WRITEFIL\)[^ \t,]*/
syntax match varnelReserved /^\s*\zs\%(?PATH\|?PROMPT\|ADD\|CHAIN\|CLOSE\|COUNTER\|DIVIDE\|DO\|EXIT\|MAKEDIR\|MOVE\|OPEN\|VALUE\)\ze\%([ \t,]\|$\)/

" The label operand of LABEL and GOTO.
syntax match varnelLabel /\%(^\s*\%(LABEL\|GOTO\)[ \t,]\+\)\@<=[^ \t,;]\+/

" Predefined and parameter variables.
syntax match varnelPredefined /\%(^\|[ \t,]\)\zs\%(ERRORLEVEL\|DOSERROR\|CLP%\d\+\)\ze\%([ \t,]\|$\)/

" Numbers are literals: decimal, or $ and hexadecimal digits.
syntax match varnelNumber /\%(^\|[ \t,]\)\zs[+-]\=\%(\d\+\|\$\x\+\)\ze\%([ \t,]\|$\)/

" A literal runs from a double quote or an apostrophe to the next of either.
syntax region varnelString start=/["']/ end=/["']\|$/ oneline

" Comments: a whole line, or a semicolon after a blank outside a literal.
syntax match varnelComment /^\s*;.*$/
syntax match varnelComment /\s\zs;.*$/

highlight default link varnelExternal PreProc
highlight default link varnelCommand Statement
highlight default link varnelDeclare Type
highlight default link varnelReserved Error
highlight default link varnelLabel Label
highlight default link varnelPredefined Identifier
highlight default link varnelNumber Number
highlight default link varnelString String
highlight default link varnelComment Comment

let b:current_syntax = "varnel"
