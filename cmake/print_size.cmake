# Prints the size of BINARY; the receivers' flash is small.
file(SIZE ${BINARY} size)
get_filename_component(name ${BINARY} NAME)
message(STATUS "${name}: ${size} bytes")
