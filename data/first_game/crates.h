/* Ten crates and the goal that counts the crates pushed into it.
 */

#define NUM_CRATES 10

WorldTrigger goal;
Node crates[0];
mat4 crate_starts[0];
int counted[];		// the names of the crates already in the goal
int score;

/* Ten crates from one node file, in a row before the player. An editor
 * node belongs to the world: it is drawn, saved and restored with it.
 */
void crates_init() {
	goal = class_cast("WorldTrigger",engine.editor.getNodeByName("goal"));
	crates.clear();
	crate_starts.clear();
	for(int i = 0; i < NUM_CRATES; i++) {
		Node crate = engine.world.loadNode("first_game/crate.node");
		crate.setName(format("crate_%d",i));
		crate.setWorldTransform(translate(vec3(i * 1.2 - 5.4,-2.0,0.35)));
		engine.editor.addNode(crate);
		crates.append(crate);
		crate_starts.append(crate.getWorldTransform());
	}
	counted.clear();
	score = 0;
}

/* A saved game that came back made its nodes anew: the crates and the
 * goal are found again by name.
 */
void crates_restored() {
	goal = class_cast("WorldTrigger",engine.editor.getNodeByName("goal"));
	crates.clear();
	for(int i = 0; i < NUM_CRATES; i++) crates.append(engine.editor.getNodeByName(format("crate_%d",i)));
}

/* A crate's body: the node is a mesh object with a rigid body.
 */
BodyRigid crate_body(Node crate) {
	ObjectMesh object = class_cast("ObjectMesh",crate);
	return class_cast("BodyRigid",object.getBody());
}

/* The trigger of the world file calls this for each node entering its box;
 * the player enters it too.
 */
void goal_enter(Node node) {
	string name = node.getName();
	if(strncmp(name,"crate_",6) != 0 || counted.check(name)) return;
	counted[name] = 1;
	score++;
	log.message("First game: %s counted, score %d\n",name,score);
	score_changed();
}

/* Every crate back where it started, at rest. A body at rest freezes: it
 * sleeps until something touches it, so each is woken here.
 */
void crates_reset() {
	for(int i = 0; i < crates.size(); i++) {
		crates[i].setWorldTransform(crate_starts[i]);
		BodyRigid body = crate_body(crates[i]);
		body.setLinearVelocity(vec3(0.0,0.0,0.0));
		body.setAngularVelocity(vec3(0.0,0.0,0.0));
		body.setFrozen(0);
	}
	counted.clear();
	score = 0;
	score_changed();
}

#ifdef FIRST_GAME_AUTOPLAY
	
	/* A crate every eighth frame, thrown into the goal in a flight of one
	 * second.
	 */
	void crates_autoplay(int frame) {
		if(frame < 80 || (frame - 80) % 8 != 0 || (frame - 80) / 8 >= NUM_CRATES) return;
		Node crate = crates[(frame - 80) / 8];
		vec3 velocity = goal.getWorldPosition() - crate.getWorldPosition();
		velocity.z += 4.9;
		BodyRigid body = crate_body(crate);
		body.setFrozen(0);
		body.setLinearVelocity(velocity);
	}
	
#endif
