" Varnel sources: .vrl, also in capitals as on the PC.
autocmd BufRead,BufNewFile *.vrl,*.VRL setfiletype varnel
