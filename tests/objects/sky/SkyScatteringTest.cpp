// The sky's scattering inputs from the render's settings: Mie cancels at the
// turbidity where its factor is zero, blue scatters most, and the Rayleigh
// dash approaches 3 / (16 pi) without Mie.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "objects/sky/SkyScattering.h"

namespace {

// air-like settings: refractive index, molecules per cubic metre, depolarization
SkyScattering::Settings air() {
	SkyScattering::Settings s;
	s.refractive = 1.0003f;
	s.density = 2.545e25f;
	s.depolarization = 0.035f;
	s.turbidity = 2.0f;
	s.ray_height = 8000.0f;
	s.mie_height = 1200.0f;
	s.greenstein = 0.8f;
	s.threshold = 0.25f;
	s.energy = 1.0f;
	return s;
}

} // namespace

TEST(SkyScattering,NamesAndSlots) {
	const char *names[] = { "s_sky_light_direction", "s_sky_height_falloff", "s_sky_greenstein", "s_sky_ray_beta", "s_sky_mie_beta", "s_sky_ray_dash", "s_sky_mie_dash" };
	const int sizes[] = { 3, 3, 4, 4, 4, 3, 3 };
	for(int i = 0; i < SkyScattering::NUM_PARAMETERS; i++) {
		EXPECT_STREQ(SkyScattering::getName(i),names[i]);
		EXPECT_EQ(SkyScattering::getSize(i),sizes[i]);
	}
	EXPECT_EQ(SkyScattering::FIRST_SLOT,189);
	EXPECT_EQ(SkyScattering::FIRST_SLOT + SkyScattering::NUM_PARAMETERS - 1,195);
	EXPECT_EQ(SkyScattering::getName(7),nullptr);
}

TEST(SkyScattering,Coefficients) {
	struct { const char *name; float turbidity, mie; } cases[] = {
		{ "plain", 2.0f, 1.0f }, { "mie factor zero", 0.651f / 0.6544f, 1.0f }, { "mie scale zero", 2.0f, 0.0f },
	};
	for(auto &c : cases) {
		SkyScattering::Settings s = air();
		s.turbidity = c.turbidity;
		s.mie = c.mie;
		SkyScattering sky;
		sky.compute(s,vec3(0.0f,0.0f,100.0f),1000.0f,vec3(0.0f,0.6f,0.8f));
		// blue scatters most: (6.5 / 4.75)^4
		EXPECT_NEAR(sky.beta_ray[2] / sky.beta_ray[0],3.5065f,0.001f) << c.name;
		EXPECT_GT(sky.beta_ray[0],0.0f);
		EXPECT_EQ(sky.values[SkyScattering::LIGHT_DIRECTION][1],0.6f);
		if(c.turbidity != 2.0f || c.mie == 0.0f) {
			for(int i = 0; i < 3; i++) {
				EXPECT_NEAR(sky.values[SkyScattering::MIE_DASH][i],0.0f,1e-12f) << c.name;
				float b = sky.beta_ray[i];
				EXPECT_NEAR(sky.values[SkyScattering::RAY_DASH][i],0.059683103f * b / (b + 1e-6f),1e-8f) << c.name;
			}
		} else {
			EXPECT_GT(sky.values[SkyScattering::MIE_DASH][0],0.0f);
			EXPECT_LT(sky.values[SkyScattering::RAY_DASH][0],0.059683103f * sky.beta_ray[0] / (sky.beta_ray[0] + 1e-6f));
		}
		// beta times zfar; above the ground the height factors fall below 1
		EXPECT_FLOAT_EQ(sky.values[SkyScattering::RAY_BETA][2],sky.beta_ray[2] * 1000.0f);
		EXPECT_FLOAT_EQ(sky.values[SkyScattering::RAY_BETA][3],expf(-100.0f / 8000.0f));
		EXPECT_FLOAT_EQ(sky.values[SkyScattering::MIE_BETA][3],expf(-100.0f / 1200.0f));
		EXPECT_FLOAT_EQ(sky.values[SkyScattering::HEIGHT_FALLOFF][1],1000.0f / 8000.0f);
		const float g[4] = { 1.0f - 0.64f, 1.8f, 1.6f, 0.25f };
		for(int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(sky.values[SkyScattering::GREENSTEIN][i],g[i]);
	}
	// a camera under the ground height
	SkyScattering sky;
	SkyScattering::Settings s = air();
	s.ground = 50.0f;
	sky.compute(s,vec3(0.0f,0.0f,-10.0f),1000.0f,vec3(0.0f,0.0f,1.0f));
	EXPECT_GT(sky.values[SkyScattering::RAY_BETA][3],1.0f);
	EXPECT_FLOAT_EQ(sky.values[SkyScattering::HEIGHT_FALLOFF][0],0.05f);
}
