// Stands first on the include path of the peer library (tools/namer/peer):
// it knows no command line; that is tools/namer/cli.
#error "the peer library does not use CLI11: options belong to tools/namer/cli"
