// The library every game fuzz input is read against: all six parameter
// types, both state types, conditions and a child.

#ifndef VELMORA_TESTS_FUZZ_GAME_COMMON_H
#define VELMORA_TESTS_FUZZ_GAME_COMMON_H

// The library holds two properties, where "wet" inherits from "base", changes mode from 1 to 2 and
// friction from 0.7 to 0.2, and adds grip, whose lit="0" refers to a state declared in "base". The
// seed writer and the state target look up "wet" by name, and the seed writer also sets mode, lit,
// count, grip and label by name, so a rename here must be repeated there.
static const char *fuzz_game_library =
	"<?xml version=\"1.0\"?>\n"
	"<properties version=\"1.00\">\n"
	" <property name=\"base\">\n"
	"  <options collision=\"0\"/>\n"
	"  <state name=\"mode\" type=\"switch\" items=\"off,low,high\">1</state>\n"
	"  <state name=\"lit\" hidden=\"1\">1</state>\n"
	"  <parameter name=\"friction\" type=\"float\" max=\"2\" flags=\"log10,min_expand\">0.7</parameter>\n"
	"  <parameter name=\"count\" min=\"-3\" max=\"9\" mode=\"1 2\">4</parameter>\n"
	"  <parameter name=\"shown\" type=\"toggle\">1</parameter>\n"
	"  <parameter name=\"kind\" type=\"switch\" items=\"a,b\">1</parameter>\n"
	"  <parameter name=\"label\" type=\"string\">stone</parameter>\n"
	"  <parameter name=\"tint\" type=\"color\">0.1 0.2 0.3 0.4</parameter>\n"
	"  <description>rock</description>\n"
	" </property>\n"
	" <property name=\"wet\" parent=\"base\" hidden=\"1\">\n"
	"  <options intersection=\"0\"/>\n"
	"  <state name=\"mode\">2</state>\n"
	"  <parameter name=\"friction\">0.2</parameter>\n"
	"  <parameter name=\"grip\" type=\"float\" lit=\"0\">3</parameter>\n"
	" </property>\n"
	"</properties>\n";

#endif /* VELMORA_TESTS_FUZZ_GAME_COMMON_H */
