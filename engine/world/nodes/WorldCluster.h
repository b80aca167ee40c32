/* WorldCluster: many placements of a few node files, spawned near the camera.
 *
 * Each placement (node file, transform, name, bounds) sits in a bounding-
 * sphere tree in the cluster's own space. In every frame in which a camera
 * sees the cluster, live copies are made only for the placements near that
 * camera, thinned out with distance by a fade that is seeded from the
 * placement itself, and given back once they have left the view. Copies
 * given back wait disabled in a pool per file, which never holds more spare
 * copies than there are live ones.
 *
 * The cluster owns its reference nodes, the live copies and the pools; the
 * copies are placed by world transform and are nobody's children.
 */

#ifndef __VELMORA_WORLD_CLUSTER_H__
#define __VELMORA_WORLD_CLUSTER_H__

#include "base/String.h"
#include "base/Vector.h"
#include "world/Node.h"

class BoundFrustum;
class NodeReference;

/*
 */
class VELMORA_API WorldCluster : public Node {
		
	public:
		
		// a copy not collected for longer than this goes back to its pool
		enum { RELEASE_FRAMES = 128 };
		
		WorldCluster();
		~WorldCluster() override;
		
		// the three distances give every live copy back
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setVisibleDistance(float distance);
		float getVisibleDistance() const { return visible_distance; }
		void setFadeDistance(float distance);
		float getFadeDistance() const { return fade_distance; }
		void setFadeDensity(float density);
		float getFadeDensity() const { return fade_density; }
		void setFadeAttenuation(float attenuation);
		float getFadeAttenuation() const { return fade_attenuation; }
		
		// once per sighting; the camera is in world space
		void spawnNodes(const BoundFrustum &frustum,const vec3 &camera,float distance);
		
		// reference-node children into placements and back
		void createNodes();
		void expandNodes();
		
		// inspection
		int getNumReferences() const { return references.size(); }
		const char *getReferenceName(int index) const { return references[index].name.get(); }
		NodeReference *getReferenceNode(int index) const { return references[index].node; }
		int getNumSpawned(int reference) const { return references[reference].spawned.size(); }
		int getNumPool(int reference) const { return references[reference].pool.size(); }
		int getNumPositions() const { return positions.size(); }
		int getPositionReference(int index) const { return positions[index].reference; }
		const char *getPositionName(int index) const { return positions[index].name.get(); }
		const mat4 &getPositionTransform(int index) const { return positions[index].transform; }
		Node *getPositionNode(int index) const { return positions[index].node; }
		int getNumTreeNodes() const { return tree.size(); }
		
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		WorldCluster *clone() const override;
		WorldCluster *copy(WorldCluster *cluster) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		void update_enabled() override;
		void update_transform() override;
		
	private:
		
		struct ClusterReference {
			String name;
			NodeReference *node;
			Vector<int> spawned;
			Vector<Node*> pool;
		};
		
		struct ClusterPosition {
			int reference;
			int frame;
			String name;
			mat4 transform;
			BoundBox bound_box;
			BoundSphere bound_sphere;
			float distance;
			Node *node;
		};
		
		struct ClusterNode {
			int left;
			int right;
			int begin;
			int end;
			BoundSphere sphere;
		};
		
		void add_reference(const char *name);
		void add_position(int reference,const char *name,const mat4 &transform);
		void give_back(ClusterReference &reference,ClusterPosition &position);
		void clear_positions();
		void clear_references();
		void create_nodes();
		void update_bounds();
		int is_visible(const ClusterPosition &position,float distance) const;
		
		void examine(int index,const vec3 &camera,float limit);
		void walk_subtree(int index,const vec3 &camera,float limit);
		template <class Volume> void walk_volume(const Volume &volume,const vec3 &camera,float limit);
		
		static void delete_hierarchy(Node *node);
		
		float radius;
		float visible_distance;
		float fade_distance;
		float fade_density;
		float fade_attenuation;
		int last_release_frame;
		int restoring;
		
		Vector<ClusterReference> references;
		Vector<ClusterPosition> positions;
		Vector<int> visible_positions;
		Vector<ClusterNode> tree;
		
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_CLUSTER_H__ */
