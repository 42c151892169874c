// The program that builds the test programs' shared precompiled header; it runs no test.
