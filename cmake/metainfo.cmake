# Writes Spirelle's AppStream metainfo from packaging/linux/spirelle.metainfo.xml.in.
#   cmake -DIN=... -DOUT=... -DID=... -DVERSION=... -DDATE=YYYY-MM-DD -DDEVELOPER=...
#         [-DHOME_URL=https://...] -P cmake/metainfo.cmake
# With a home page it names it and the screenshot published beside it
# (HOME_URL/spirelle.png, the README's picture); AppStream takes screenshots only
# from the web, so without one there is none.
foreach(name IN ITEMS IN OUT ID VERSION DATE DEVELOPER)
    if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
        message(FATAL_ERROR "metainfo.cmake: -D${name}= is missing")
    endif()
endforeach()
set(WEB "")
if(NOT "${HOME_URL}" STREQUAL "")
    string(REPLACE "&" "&amp;" HOME_URL "${HOME_URL}")
    string(REPLACE "<" "&lt;" HOME_URL "${HOME_URL}")
    set(base "${HOME_URL}")
    if(NOT base MATCHES "/$")
        string(APPEND base "/")
    endif()
    string(CONCAT WEB
           "  <url type=\"homepage\">${HOME_URL}</url>\n"
           "  <screenshots>\n"
           "    <screenshot type=\"default\">\n"
           "      <caption>The ring field after five seconds, with the default settings</caption>\n"
           "      <image>${base}spirelle.png</image>\n"
           "    </screenshot>\n"
           "  </screenshots>\n")
endif()
configure_file(${IN} ${OUT} @ONLY)
