# The dialogs' texts from outside: dictionary files whose translations become
# the file dialog's formats, palette texts and saved tab lists.
velmora_fuzz_target(fuzz_dialog_texts ${VELMORA_FUZZ_AREA_DIR}/DialogTextsFuzz.cc)
