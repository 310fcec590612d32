// The loading bar and the service worker's registration come here.
