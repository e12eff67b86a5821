# cmake -DSOURCE=in -DOUTPUT=out -P notepad_text.cmake
# A UTF-8 text as Notepad reads it right on every Windows: a byte-order mark
# and CR LF line ends.
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 mark)
file(WRITE ${OUTPUT} "${mark}${text}")
