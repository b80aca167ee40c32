// The script host's module bindings stand in one order, which every walk over
// them (begin and end, callbacks, world files, saved states) follows: a saved
// state written by one build is read back binding by binding in that order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/EngineFakes.h"
#include "common/LogCapture.h"
#include "engine/scripts/EngineInterpreter.h"
#include "filesystem/scripts/FileSystemInterpreter.h"
#include "game/scripts/GameInterpreter.h"
#include "gui/scripts/GuiInterpreter.h"
#include "objects/scripts/DecalInterpreter.h"
#include "objects/scripts/ObjectInterpreter.h"
#include "physics/scripts/PhysicsInterpreter.h"
#include "players/scripts/ControlsInterpreter.h"
#include "players/scripts/PlayerInterpreter.h"
#include "render/materials/RenderInterpreter.h"
#include "script/EngineInterpreterBase.h"
#include "sound/scripts/SoundInterpreter.h"
#include "world/scripts/LightInterpreter.h"
#include "world/scripts/WorldInterpreter.h"

namespace {

// Builds a real host and compares each of its binding slots with a table of expected types, so a
// module binding that is added, dropped or moved fails the test. The using declarations give the
// test body public access to the two base members it walks with.
struct OrderHost : public EngineInterpreter {
	using EngineInterpreter::getNumBindings;
	using EngineInterpreter::getBinding;
};

// A null binding gives false, and a class derived from T also counts as a match.
template <class T> bool is(EngineInterpreterBase *binding) { return dynamic_cast<T*>(binding) != nullptr; }

class EngineInterpreterOrderTest : public ConsoleFixture { };

}

TEST_F(EngineInterpreterOrderTest, ModuleBindingsInTheirTableOrder) {
	struct Row {
		const char *name;
		std::function<bool(EngineInterpreterBase*)> test;
	};
	// Row i is checked against binding i, so a new module binding needs its row at the same
	// position here.
	const std::vector<Row> table = {
		{ "GuiInterpreter", is<GuiInterpreter> },
		{ "WorldInterpreter", is<WorldInterpreter> },
		{ "SoundInterpreter", is<SoundInterpreter> },
		{ "LightInterpreter", is<LightInterpreter> },
		{ "DecalInterpreter", is<DecalInterpreter> },
		{ "ObjectInterpreter", is<ObjectInterpreter> },
		{ "ControlsInterpreter", is<ControlsInterpreter> },
		{ "PlayerInterpreter", is<PlayerInterpreter> },
		{ "RenderInterpreter", is<RenderInterpreter> },
		{ "GameInterpreter", is<GameInterpreter> },
		{ "PhysicsInterpreter", is<PhysicsInterpreter> },
		{ "FileSystemInterpreter", is<FileSystemInterpreter> },
	};
	// Lives on the heap because one lambda creates it and another deletes it.
	OrderHost *host = nullptr;
	test_common::logOf([&]() { host = new OrderHost(); });
	// Stops the test on a count mismatch, so the loop below never asks for an index past the last
	// binding.
	ASSERT_EQ(host->getNumBindings(), (int)table.size());
	for(size_t i = 0; i < table.size(); i++) {
		int matches = 0;
		// Swapping bindings 3 and 4 still leaves one match each; only the positional check reports
		// it, once for each slot.
		for(const Row &row : table) matches += row.test(host->getBinding((int)i)) ? 1 : 0;
		EXPECT_TRUE(table[i].test(host->getBinding((int)i))) << "binding " << i << " should be " << table[i].name;
		EXPECT_EQ(matches, 1) << "binding " << i << " is of one kind only";
	}
	test_common::logOf([&]() { delete host; });
}
