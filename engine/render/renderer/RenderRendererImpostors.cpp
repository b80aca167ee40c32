/* RenderRenderer: impostors.
 *
 * The refresh redraws stale impostor pictures into their atlas tiles within
 * the per-frame budget, each as a node view zoomed on its object; the
 * drawing passes put the visible impostors on screen, one batch per run of
 * impostors on one atlas page.
 */

#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/App.h"
#include <math.h>

#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectImpostor.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/RenderRenderer.h"

/* Stale pictures of the nearest objects first, then the oldest valid ones,
 * while the frame rate is measured; every stale one otherwise.
 */
void RenderRenderer::render_impostors(RenderScene *scene) {
	// This is a reference, so both sorts in this method reorder the scene's own list in place.
	Vector<ObjectImpostor*> &impostors = scene->getImpostors();
	SortImpostorRender(impostors);
	
	int frame = engine.frame;
	update_impostors.clear();
	// Holds still valid impostors, at most num_update of them, taken in the order
	// SortImpostorRender() left. They are used only when the frame budget has room to spare.
	VectorStack<ObjectImpostor*,1024> idle;
	int num_update = render->getImpostorUpdate();
	for(int i = 0; i < impostors.size(); i++) {
		ObjectImpostor *impostor = impostors[i];
		impostor->frame = frame;
		if(impostor->needUpdate()) update_impostors.append(impostor);
		else if(idle.size() < num_update) idle.append(impostor);
	}
	
	if(engine.app && engine.app->isFps()) {
		int count = render->getImpostorCount();
		if(count < 0) count = 0;
		// Sorting before the idle impostors are appended keeps those at the tail, so the resize
		// drops them first. With a count of 8, 5 stale and 10 idle, the list grows to 15 and is
		// cut to the 5 stale plus the first 3 idle.
		SortImpostorDistance(update_impostors);
		if(update_impostors.size() < count) {
			for(int i = 0; i < idle.size(); i++) update_impostors.append(idle[i]);
		}
		if(update_impostors.size() > count) update_impostors.resize(count);
	}
	
	for(int i = 0; i < update_impostors.size(); i++) update_impostors[i]->update();
	// Grouping by page lets the loop below switch render targets once per run of impostors on the
	// same page.
	SortImpostorTexture(update_impostors);
	
	saveState();
	int width = state->getWidth();
	int height = state->getHeight();
	mat4 saved_projection = projection;
	mat4 saved_modelview = modelview;
	// Taken before the loop, because projection and modelview are overwritten for each picture.
	mat4 clip = saved_projection * saved_modelview;
	
	Texture *blank_texture = nullptr;
	TextureRender *blank_target = nullptr;
	TextureRender *page_target = nullptr;
	int page = -1;
	for(int i = 0; i < update_impostors.size(); i++) {
		ObjectImpostor *impostor = update_impostors[i];
		int texture = impostor->getTexture();
		if(texture == -1) continue;
		impostor->setRenderFrame(frame);
		
		// a picture reads a cleared deferred buffer rather than drawing one
		if(blank_texture == nullptr) {
			// Created on the first impostor that has a page, so a frame without pictures takes
			// nothing from the renderer. No page target is enabled yet at this point.
			blank_texture = render->getDeferredTexture(4,4);
			blank_target = render->getDeferredTextureRender(4,4);
			blank_target->setColorTexture(0,blank_texture);
			blank_target->enable();
			state->clearStates();
			state->setBufferMask(RENDER_BUFFER_COLOR_DEPTH);
			static const float clear_color[4] = { 0.0f, 0.0f, 1.0f, 0.0f };
			state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,clear_color,1.0f,0);
			blank_target->flush();
			blank_target->disable();
			state->clearStates();
		}
		
		// A page whose target could not be had is asked for again by the next impostor, since
		// page_target is still null.
		if(texture != page || page_target == nullptr) {
			if(page_target) page_target->disable();
			page = texture;
			page_target = render->getImpostorTextureRender(page);
			if(page_target) page_target->enable();
			state->clearStates();
		}
		if(page_target == nullptr) continue;
		
		int tiles = render->getImpostorTextureTile(page);
		int size = render->getImpostorTextureSize(page);
		if(tiles < 1) tiles = 1;
		// Positions run row by row: with 8 tiles per side, position 19 gives x = 3 and y = 2.
		int x = impostor->getPosition() % tiles;
		int y = impostor->getPosition() / tiles;
		
		// the projection zoomed on the object and centred on it
		Object *object = impostor->getObject();
		BoundSphere bs = RenderScene::getWorldBoundSphere(object);
		vec4 c = clip * vec4(bs.getCenter(),1.0f);
		int impostor_size = (impostor->getSize() > 0) ? impostor->getSize() : 1;
		// At a width of 1600 and a picture size of 128, sx is 12.5, so something 128 pixels wide
		// on screen fills the whole clip range.
		float sx = (float)width / (float)impostor_size;
		float sy = (float)height / (float)impostor_size;
		float w = fabsf(c.w);
		// Keeps the divisions below finite when the centre lies in the camera plane.
		if(w < 1e-6f) w = 1e-6f;
		projection = saved_projection;
		projection.mat[0] *= sx;
		projection.mat[5] *= sy;
		// These terms are multiplied by view-space z. In a symmetric perspective projection z is
		// -w at the object's centre, so they cancel the scaled offset there and the centre lands
		// in the middle of the picture.
		projection.mat[8] = sx * c.x / w;
		projection.mat[9] = sy * c.y / w;
		
		Texture *page_texture = render->getImpostorTexture(page);
		int flipped = (page_texture && page_texture->isRenderFlipped());
		if(flipped) {
			// The view is mirrored in y, so the centring term changes sign with it. Mirroring also
			// reverses triangle winding, hence the polygon front setting.
			projection.mat[9] = -projection.mat[9];
			setModelview(scale(1.0f,-1.0f,1.0f) * saved_modelview);
			state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
		} else {
			setModelview(saved_modelview);
		}
		
		render_node(object,blank_texture,blank_target,0);
		
		if(flipped) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
		page_target->flush();
		if(page_texture) page_texture->copy2D(size * x,size * y,0,0,size,size);
	}
	// Earlier page targets were disabled at each page switch, so only the last one can still be
	// enabled.
	if(page_target) page_target->disable();
	restoreState();
	if(blank_texture) render->releaseTexture(blank_texture);
	if(blank_target) render->releaseTextureRender(blank_target);
	
	// The drawing passes bind a texture whenever the page changes, so the list is left grouped by
	// page rather than in refresh order.
	SortImpostorTexture(impostors);
}

/*
 */
void RenderRenderer::render_impostors(Vector<ObjectImpostor*> &impostors,int pass) {
	Material *material = (engine.material_manager) ? engine.material_manager->findMaterial("render_impostor") : nullptr;
	if(material == nullptr) {
		Log::error("RenderRenderer::render_impostors(): material is NULL\n");
		return;
	}
	Shader *shader = material->getShader(pass);
	if(shader == nullptr) {
		Log::error("RenderRenderer::render_impostors(): shader is NULL\n");
		return;
	}
	int slot = material->findTexture("impostor");
	// The wireframe pass can go on without the texture slot; the other passes cannot.
	if(slot == -1 && pass != RENDER_PASS_WIREFRAME) {
		Log::error("RenderRenderer::render_impostors(): can't find \"%s\" texture in \"%s\" material\n","impostor",material->getName());
		return;
	}
	setShader(pass,shader);
	MakeImpostorChain(impostors);
	
	int skip = 0;
	int page = -1;
	for(int i = 0; i < impostors.size(); i++) {
		ObjectImpostor *impostor = impostors[i];
		int texture = impostor->getTexture();
		if(texture == -1) continue;
		// The skipped impostors were already drawn by the batch that started before them.
		// Impostors without a page are passed over above and do not use up the count.
		if(skip > 0) {
			skip--;
			continue;
		}
		if(texture != page) {
			page = texture;
			if(slot != -1) state->setTexture(4,slot,render->getImpostorTexture(page));
		}
		int k = impostor->render();
		// A result of 3 means this impostor and the next two are done, so skip becomes 2. Anything
		// below 1 counts as 1, which keeps skip from going negative.
		if(k < 1) k = 1;
		skip = k - 1;
	}
}

void RenderRenderer::render_impostor_deferred(Vector<ObjectImpostor*> &impostors) {
	state->setBufferMask(RENDER_BUFFER_ALL);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->flushStates();
	render_impostors(impostors,RENDER_PASS_DEFERRED);
}

void RenderRenderer::render_impostor_ambient(Vector<ObjectImpostor*> &impostors) {
	state->setBufferMask(RENDER_BUFFER_ALL);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->flushStates();
	render_impostors(impostors,RENDER_PASS_AMBIENT);
}

void RenderRenderer::render_impostor_wireframe(Vector<ObjectImpostor*> &impostors) {
	solid_color = vec4(1.0f,1.0f,1.0f,1.0f);
	// Only colour is written, so the lines leave the depth buffer unchanged while still being
	// tested against it.
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
	state->flushStates();
	render_impostors(impostors,RENDER_PASS_WIREFRAME);
	// Solid fill is put back so that later draws do not inherit the wireframe mode.
	state->setPolygonFill(RENDER_POLYGON_FILL_SOLID);
}
