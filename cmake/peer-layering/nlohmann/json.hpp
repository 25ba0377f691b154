// Stands first on the include path of the peer library (tools/namer/peer):
// its results are values, and JSON belongs to the writers of
// tools/namer/output.
#error "the peer library does not use nlohmann-json: hand a value to the writers of tools/namer/output"
