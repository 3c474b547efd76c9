// Tailwind compiles the classes the page uses into one style sheet at build time.
const path = require('path');

module.exports = {
  content: [path.join(__dirname, 'dashboard.html')],
  theme: {
    extend: {
      colors: {
        primary: '#165DFF',
        secondary: '#6B7280',
        success: '#00B42A',
        warning: '#FF7D00',
        danger: '#F53F3F',
        dark: '#1D2129',
        light: '#F2F3F5',
        line: '#E5E6EB',
      },
    },
  },
};
