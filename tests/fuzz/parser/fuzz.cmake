# The preprocessor with the tokenizer, and the regular expressions.
velmora_fuzz_target(fuzz_preprocessor ${VELMORA_FUZZ_AREA_DIR}/PreprocessorFuzz.cc)
velmora_fuzz_target(fuzz_regexp ${VELMORA_FUZZ_AREA_DIR}/RegExpFuzz.cc)
# include trees and expanding macros across a few files, held to the load's budget
velmora_fuzz_target(fuzz_preprocessor_tree ${VELMORA_FUZZ_AREA_DIR}/PreprocessorTreeFuzz.cc)
