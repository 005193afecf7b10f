# Writes the maker's e-mail into the LV2 bundle's description as a mailto: address.
# The plug-in wrapper writes the bare address between angle brackets, which hosts read as
# a file name next to the bundle (and an empty one as the bundle's own folder).
#   cmake -DTTL=<bundle>/dsp.ttl -DEMAIL=<address> -P maintainer_mbox.cmake
file(READ "${TTL}" text)
if(EMAIL STREQUAL "")
    string(REGEX REPLACE "[ \t]*foaf:mbox <[^>]*> ;\n" "" text "${text}")
else()
    string(REGEX REPLACE "foaf:mbox <[^>]*>" "foaf:mbox <mailto:${EMAIL}>" text "${text}")
endif()
file(WRITE "${TTL}" "${text}")
