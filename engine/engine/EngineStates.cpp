/* Engine: saved states, the state_save and state_restore commands.
 *
 * A state file is the version string "0.4", the world's own state, the
 * record of the editor's player and the CRC-32 of everything before it. The
 * previous file is kept as a backup with a trailing "_", and a 512x512
 * picture of the frame goes beside it. A save that fails removes its file
 * and gives the backup its name back; a restore checks the whole frame
 * before the world is touched.
 */

#include <string.h>

#include "base/CRC32.h"
#include "base/Dir.h"
#include "base/Log.h"
#include "base/String.h"
#include "base/Vector.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/EngineStates.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "game/Game.h"
#include "image/Image.h"
#include "players/Player.h"
#include "render/Render.h"
#include "world/World.h"
#include "world/editor/Editor.h"
#include "players/ControlsApp.h"

static const char *engine_state_version = "0.4";
static const char *engine_state_default = "quicksave";

enum {
	STATE_PICTURE_SIZE = 512,
};

/******************************************************************************\
*
* The world seam
*
\******************************************************************************/

static EngineStateWorld engine_state_default_world;
static EngineStateWorld *engine_state_world = nullptr;

EngineStateWorld::~EngineStateWorld() {
	
}

int EngineStateWorld::isLoaded() {
	return (engine.world && engine.world->isLoaded());
}

const char *EngineStateWorld::getName() {
	return (engine.world) ? engine.world->getName() : "";
}

/* The world's state forgets the editor's player: its clear does, and the
 * player may be a camera of the editor script, no node of the world. What
 * the view was is recorded after the state, a world node by its id and type,
 * so that a game without a restore() of its own has its view, and its
 * physics, back. A file without the record (an older one) restores as before.
 */
static const int engine_state_player_magic = ('P' | ('L' << 8) | ('Y' << 16) | ('1' << 24));

enum {
	STATE_PLAYER_NONE = 0,		// no view at the save
	STATE_PLAYER_NODE,			// a registered node of the world
	STATE_PLAYER_OTHER,			// a camera that is no node of the world
	STATE_PLAYER_SIZE = 16,
};

static int engine_state_save_player(const File &file) {
	const Player *player = (engine.editor) ? engine.editor->getPlayer() : nullptr;
	int kind = STATE_PLAYER_NONE;
	if(player) kind = (engine.editor->isNode(player)) ? STATE_PLAYER_NODE : STATE_PLAYER_OTHER;
	if(file.writeInt(engine_state_player_magic) == 0 || file.writeInt(kind) == 0) return 0;
	if(file.writeInt((kind == STATE_PLAYER_NODE) ? player->getID() : -1) == 0) return 0;
	return file.writeInt((kind == STATE_PLAYER_NODE) ? player->getType() : -1);
}

/* A player the world script's restore() has set is kept; a record that
 * names no registered player of the same type is ignored. A view the save
 * had and the restore could not bring back is said once: without one the
 * physics, and all that follows the camera, stands still.
 */
static void engine_state_restore_player(const File &file) {
	// the record sits between the world's state and the checksum
	int left = file.getSize() - file.tell() - (int)sizeof(unsigned int);
	int kind = STATE_PLAYER_NONE;
	int id = -1;
	int type = -1;
	if(left == STATE_PLAYER_SIZE && file.readInt() == engine_state_player_magic) {
		kind = file.readInt();
		id = file.readInt();
		type = file.readInt();
	}
	if(engine.editor == nullptr) return;
	if(engine.editor->getPlayer() == nullptr && kind == STATE_PLAYER_NODE) {
		Node *node = Node::getNode(id);
		Player *player = dynamic_cast<Player*>(node);
		if(player && node->getType() == type && engine.editor->isNode(node)) engine.editor->setPlayer(player);
	}
	if(kind == STATE_PLAYER_NONE || engine.editor->getPlayer()) return;
	if(engine.game && engine.game->getPlayer()) return;
	Log::warning("Engine::state_restore(): the restored \"%s\" world has no player: its physics stands still until its script's restore() sets one with engine.editor.setPlayer() or engine.game.setPlayer()\n",engine.world->getName());
}

int EngineStateWorld::saveState(const File &file) {
	if(engine.world == nullptr || engine.world->saveState(file) == 0) return 0;
	return engine_state_save_player(file);
}

int EngineStateWorld::restoreState(const File &file) {
	if(engine.world == nullptr || engine.world->restoreState(file) == 0) return 0;
	engine_state_restore_player(file);
	return 1;
}

void EngineStateWorld::set(EngineStateWorld *world) {
	engine_state_world = world;
}

EngineStateWorld *EngineStateWorld::get() {
	return (engine_state_world) ? engine_state_world : &engine_state_default_world;
}

/* Names come from the console and from scripts: nothing may lead the path out
 * of the save directory.
 */
int EngineStateWorld::isSafeName(const char *name) {
	if(name == nullptr) return 0;
	if(strchr(name,'/') || strchr(name,'\\')) return 0;
	if(strstr(name,"..")) return 0;
	return 1;
}

/******************************************************************************\
*
* Saving
*
\******************************************************************************/

/* The picture is the frame scaled to a fixed size; a failure is logged by the
 * image code and does not undo the saved state.
 */
static void engine_state_picture(const String &directory,const char *name) {
	if(engine.render == nullptr) return;
	Image image;
	if(engine.render->getScreenshot(image) == 0) return;
	if(image.resize(STATE_PICTURE_SIZE,STATE_PICTURE_SIZE) == 0) return;
	String picture = directory;
	picture += name;
	picture += ".png";
	image.save(picture.get());
}

/* Writes the frame and the world's state; 0 when the world state failed.
 */
static int engine_state_write(const File &file,EngineStateWorld *world) {
	if(file.writeString(engine_state_version) == 0) return 0;
	return world->saveState(file);
}

/*
 */
void Engine::state_save(int argc,char **argv) {
	const char *name = (argc > 1) ? argv[1] : engine_state_default;
	EngineStateWorld *world = EngineStateWorld::get();
	
	if(world->isLoaded() == 0) {
		Log::warning("Engine::state_save(): world is not loaded\n");
		return;
	}
	if(EngineStateWorld::isSafeName(name) == 0) {
		Log::error("Engine::state_save(): bad state name \"%s\"\n",name);
		dialogError("Can't save state");
		return;
	}
	
	if(engine.app) engine.app->stopFps();
	String directory = save_path;
	directory += "save/";
	Dir::mkdir(directory.get());
	
	String path = directory;
	path += name;
	path += ".save";
	
	// the new state replaces the old one only once it is whole and checked;
	// the old one is then kept as the backup ("name.save_")
	int saved = 0;
	FileSave file;
	if(file.openPath(path.get()) == 0) {
		Log::error("Engine::state_save(): can't create \"%s\" file\n",path.get());
	} else if(engine_state_write(file,world) == 0) {
		Log::error("Engine::state_save(): can't save \"%s\" world state\n",world->getName());
	} else {
		// the checksum covers what actually reached the file
		int size = file.tell();
		Vector<unsigned char> data;
		data.resize((size > 0) ? size : 0);
		int read = (size > 0 && file.flush() && file.seekSet(0)) ? file.read(data.get(),1,(unsigned int)size) : 0;
		if(size <= 0 || read != size) {
			Log::error("Engine::state_save(): can't open \"%s\" file\n",path.get());
		} else {
			unsigned int crc = CRC32::calculate(data.get(),size);
			if(file.seekSet(size) && file.writeUInt(crc) && file.commit("_")) saved = 1;
			else Log::error("Engine::state_save(): can't write \"%s\" file\n",path.get());
		}
	}
	file.discard();
	
	if(saved) engine_state_picture(directory,name);
	else dialogError("Can't save state");
	
	if(engine.app) engine.app->startFps();
}

/******************************************************************************\
*
* Restoring
*
\******************************************************************************/

/* Checks the frame and hands the rest to the world; after logging a failure,
 * -1 when the file is missing or unreadable, 0 when the world failed. The
 * world is only reached once the checksum and the version hold.
 */
static int engine_state_read(const String &path,EngineStateWorld *world) {
	File file;
	if(file.open(path.get(),"rb") == 0) {
		Log::error("Engine::state_restore(): can't open \"%s\" file\n",path.get());
		return -1;
	}
	
	// a file shorter than its checksum has nothing to check
	int size = file.getSize() - (int)sizeof(unsigned int);
	if(size < 0) {
		Log::error("Engine::state_restore(): CRC error in \"%s\" file\n",path.get());
		return -1;
	}
	Vector<unsigned char> data;
	data.resize(size);
	unsigned int crc = 0;
	if(file.read(data.get(),1,(unsigned int)size) != size || file.read(&crc,sizeof(crc),1) != 1 || crc != CRC32::calculate(data.get(),size)) {
		Log::error("Engine::state_restore(): CRC error in \"%s\" file\n",path.get());
		return -1;
	}
	data.destroy();
	
	file.seekSet(0);
	String version;
	try {
		version = file.readString();
	} catch(const char *message) {
		Log::error("%s",message);
		return -1;
	}
	if(version != engine_state_version) {
		Log::error("Engine::state_restore(): bad version \"%s\" in \"%s\" file\n",version.get(),path.get());
		return -1;
	}
	
	if(world->restoreState(file) == 0) {
		Log::error("Engine::state_restore(): can't restore world state from \"%s\" file\n",path.get());
		return 0;
	}
	return 1;
}

/*
 */
void Engine::state_restore(int argc,char **argv) {
	const char *name = (argc > 1) ? argv[1] : engine_state_default;
	EngineStateWorld *world = EngineStateWorld::get();
	
	// the mouse is released while the state loads; a failure puts it back
	App *app = engine.app;
	int mouse_grab = 0;
	int mouse_show = 1;
	if(app) {
		app->stopFps();
		mouse_grab = app->getMouseGrab();
		mouse_show = app->getMouseShow();
		app->setMouseGrab(0);
		app->setMouseShow(1);
	}
	int mouse_enabled = engine.controls ? engine.controls->isMouseEnabled() : 0;
	if(engine.controls) engine.controls->setMouseEnabled(0);
	
	int restored = 0;
	if(EngineStateWorld::isSafeName(name) == 0) {
		Log::error("Engine::state_restore(): bad state name \"%s\"\n",name);
	} else {
		String path = save_path;
		path += "save/";
		path += name;
		path += ".save";
		restored = engine_state_read(path,world);
		// a state whose save was cut short: the previous one is its backup
		String backup = path;
		backup += "_";
		if(restored < 0 && Dir::isFile(backup.get())) {
			Log::warning("Engine::state_restore(): loading the backup \"%s\" file\n",backup.get());
			restored = engine_state_read(backup,world);
		}
		if(restored < 0) restored = 0;
	}
	
	if(restored) {
		setFirstFrame(1);
	} else {
		dialogError("Can't restore state");
		if(engine.controls) engine.controls->setMouseEnabled(mouse_enabled);
		if(app) {
			app->setMouseGrab(mouse_grab);
			app->setMouseShow(mouse_show);
		}
	}
	
	if(app) app->startFps();
}
