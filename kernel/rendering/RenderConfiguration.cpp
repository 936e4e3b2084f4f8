/*
 * Builds the drawing objects and passes each setting on to the font mapper, the engine manager and
 * its current labeler. The label frame flag and the labeler kind to restore are kept here, because
 * the labeler can change underneath them.
 */
#include "kernel/rendering/RenderConfiguration.h"

CRenderConfiguration::CRenderConfiguration()
    : m_fontMapper(std::make_unique<CFontMapper>()),
      m_bitmaps(std::make_unique<BitmapCollection>(kBitmapStep)),
      m_manager(std::make_unique<CGraphicEngineManager>()) {
    m_manager->Initialize({0, 0, 100, 100});
    m_manager->SetFontMapper(m_fontMapper.get());
}

CRenderConfiguration::~CRenderConfiguration() {
    // The manager's labeler is told nothing more by the mapper once the manager is gone.
    m_fontMapper->SetLabeler(nullptr, kDefaultLabelerKind);
    m_manager->Release();
    m_manager.reset();
}

bool CRenderConfiguration::SelectLabeler(int32_t kind) {
    const bool changed = m_manager->SetLabeler(kind);
    // The manager may now hold another labeler, so the stored frame flag is handed over again.
    if (CLabeler* labeler = m_manager->GetLabeler(); labeler != nullptr) {
        labeler->SetFrameFlag(m_labelFrame);
    }
    return changed;
}

void CRenderConfiguration::ResetFonts() {
    m_fontMapper->ResetFonts();
    SelectLabeler(kDefaultLabelerKind);
}

void CRenderConfiguration::SetDirectDevice(bool on) {
    // Without this return, a second call with true would save the GDI kind as the one to restore.
    if (on == m_directDevice) {
        return;
    }
    m_directDevice = on;
    if (on) {
        m_savedLabelerKind = m_manager->GetLabelerKind();
        SelectLabeler(CGraphicEngineManager::kGdiLabeler);
    } else {
        SelectLabeler(m_savedLabelerKind);
    }
    m_fontMapper->SetDirectDeviceFlag(on ? 1 : 0);
    m_manager->SetDirectDeviceMode(on);
}

void CRenderConfiguration::SetPrintMode(bool on) {
    m_fontMapper->SetPrintFlag(on ? 1 : 0);
    m_manager->SetPrintMode(on);
}

void CRenderConfiguration::SetLabelFrame(uint8_t frame) {
    // Any non-zero value counts as 1. It is stored even when there is no labeler, and
    // SelectLabeler applies it later.
    m_labelFrame = frame != 0 ? 1 : 0;
    if (CLabeler* labeler = m_manager->GetLabeler(); labeler != nullptr) {
        labeler->SetFrameFlag(m_labelFrame);
    }
}

void CRenderConfiguration::SetBirdView(bool on) {
    m_manager->SetBirdView(on ? 1 : 0);
}

void CRenderConfiguration::SetRenderScale(double scale) {
    m_renderScale = scale;
    m_fontMapper->SetScale(scale);
    m_manager->SetScaleFactor(scale);
}
