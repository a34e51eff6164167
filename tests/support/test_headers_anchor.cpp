// The program that owns the shared precompiled test headers; it is built only for the test
// programs that reuse them, and runs no test of its own.
