// The standalone build's function table: built into kestu_unit_standalone_tests only.
#if KESTU_STANDALONE
#endif
